#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace vld {
namespace {

// Converts with iconv; on an invalid or unconvertible sequence appends '?',
// skips `skip` input bytes and goes on. Returns false when anything was replaced.
// Opening a converter costs far more than a short conversion, and every log
// line takes one: keep one per direction and thread. After the thread's cache
// is gone (conversions from destructors at exit) each call opens its own.
thread_local bool t_CacheGone = false;

struct ConverterCache {
    iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t toCp932 = reinterpret_cast<iconv_t>(-1);
    ~ConverterCache() {
        if (toUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf8);
        if (toCp932 != reinterpret_cast<iconv_t>(-1)) iconv_close(toCp932);
        t_CacheGone = true;
    }
};

// The converter, and whether the caller must close it.
iconv_t Converter(const char* to, const char* from, bool& owned) {
    owned = t_CacheGone;
    if (owned) return iconv_open(to, from);
    thread_local ConverterCache cache;
    iconv_t& cd = std::string_view(to) == "UTF-8" ? cache.toUtf8 : cache.toCp932;
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open(to, from);
    // A fresh start: no shift state left from the last text.
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
}

bool Convert(const char* to, const char* from, std::string_view in, std::string& out, bool replace) {
    out.clear();
    bool owned = false;
    iconv_t cd = Converter(to, from, owned);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        out.assign(in);
        return false;
    }
    bool clean = true;
    char buf[1024];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            clean = false;
            if (!replace) break;
            out.push_back('?');
            // Skip one letter of the input: a CP932 lead byte takes its trail byte along.
            size_t skip = 1;
            if (std::string_view(from) == "CP932") {
                unsigned char c = static_cast<unsigned char>(*src);
                if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && srcLeft >= 2) skip = 2;
            } else {
                // UTF-8: step over continuation bytes.
                while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
            }
            src += skip;
            srcLeft -= skip;
        }
    }
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (owned) iconv_close(cd);
    return clean;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string out;
    Convert("UTF-8", "CP932", cp932, out, true);
    return out;
}

bool Utf8ToCp932(std::string_view utf8, std::string& out) {
    return Convert("CP932", "UTF-8", utf8, out, false);
}

std::string Utf8ToCp932(std::string_view utf8) {
    std::string out;
    Convert("CP932", "UTF-8", utf8, out, true);
    return out;
}

}  // namespace vld
