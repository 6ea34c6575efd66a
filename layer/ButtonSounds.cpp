// The button sounds of a cell control played through a sound-effect set read
// from the content's definition file.
#include <memory>

#include "layer/ButtonDef.h"
#include "sound/SoundEffect.h"

namespace {

class ZEffectSetButtonSounds final : public ZButtonSoundSet {
public:
    void LoadDefinition(ZScriptFile& file) override { m_Set.LoadSoundEffectDefinition(file); }
    void Update() override { m_Set.Update(); }
    void Play(int slot) override { m_Set.Play(slot); }

private:
    ZSoundEffectSet m_Set;
};

}  // namespace

std::unique_ptr<ZButtonSoundSet> MakeEffectSetButtonSounds() { return std::make_unique<ZEffectSetButtonSounds>(); }
