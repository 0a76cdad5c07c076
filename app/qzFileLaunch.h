// Hands a document or web address to the desktop's "open" handler.
#pragma once

#include "platform/core/Component.h"

#include <string>

class TqzFileLaunch : public TComponent {
public:
    explicit TqzFileLaunch(TComponent* AOwner) : TComponent(AOwner) {}

    // Opens Target (a file path or a web address); a target nothing can open fails silently.
    void Launch(const std::string& Target) const;
};
