#pragma once
// Chooses the peer for a control by its class (the most derived class the layer knows).

#include "platform/ui/Control.h"

class TQtPeerFactory : public IPeerFactory
{
public:
    std::unique_ptr<IControlPeer> CreatePeer(TControl* control) override;
};
