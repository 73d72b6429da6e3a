#pragma once
// The second base of every stub interface: the per-frame pump the callback
// registry calls after each delivery pass.

class IFakeBase {
public:
    virtual ~IFakeBase() = default;
    virtual void RunFrame() {}
};
