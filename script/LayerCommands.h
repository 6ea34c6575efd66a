// The script commands of layers, dialogs, movies, cells, buttons, static
// texts, counters and progress bars. Each handler converts its arguments and
// hands them to the layer manager or to the content a layer loaded last.
#pragma once

class ZScriptRunner;

void RegisterLayerCommands(ZScriptRunner& runner);
