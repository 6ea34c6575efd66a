// The layer kinds built into the player. Each kind's file offers a maker;
// one line here per kind (no static registration: the engine is a static
// library and unreferenced objects would be dropped).
#include "layer/LayerContent.h"

void RegisterLayerKinds() {}
