// The layer kinds built into the player. Each kind's file offers a maker;
// one line here per kind (no static registration: the engine is a static
// library and unreferenced objects would be dropped).
#include "layer/ButtonLayer.h"
#include "layer/ClickMap.h"
#include "layer/Counter.h"
#include "layer/ImageContent.h"
#include "layer/LayerContent.h"
#include "layer/MultiAnime.h"
#include "layer/ProgressBar.h"
#include "layer/SaveScreen.h"
#include "layer/ZanFile.h"
#include "text/ChoiceDialog.h"
#include "text/StaticText.h"
#include "text/ZtxFile.h"

void RegisterLayerKinds() {
    SetContentFactory(kKindImage, &MakeImageContent);
    SetContentFactory(kKindAnime, &MakeZanFile);
    SetContentFactory(kKindButtons, &MakeZbtFile);
    SetContentFactory(kKindMessage, &MakeZtxFile);
    SetContentFactory(kKindBars, &MakeZpbFile);
    SetContentFactory(kKindSaveScreen, &MakeZsvFile);
    SetContentFactory(kKindDialog, &MakeZdgFile);
    SetContentFactory(kKindStaticText, &MakeZstFile);
    SetContentFactory(kKindCounters, &MakeZctFile);
    SetContentFactory(kKindMultiAnime, &MakeZmbFile);
    SetContentFactory(kKindClickMap, &MakeZcmFile);
}
