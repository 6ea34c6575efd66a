// ZButtonDef: the button record of one cell. The cell control holds one per
// cell (null when the cell is no button).
#pragma once

class ZButtonDef {
public:
    virtual ~ZButtonDef() = default;
};
