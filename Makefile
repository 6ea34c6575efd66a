# The README's two commands: `make demo` and `make test` (each after tools/setup.sh).
JOBS ?= $(shell nproc)

.PHONY: setup demo release test bench clean

setup:
	bash tools/setup.sh

release: setup
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVLD_TESTS=OFF
	cmake --build build/release -j $(JOBS)

demo: release
	cd build/release && ./velandra ../../demo

test: setup
	CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DVLD_SANITIZE=ON -DVLD_FUZZ=ON
	cmake --build build/asan -j $(JOBS)
	cd build/asan && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp \
	  ctest --output-on-failure --no-tests=error -j $(JOBS)

bench: release
	for b in build/release/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build
