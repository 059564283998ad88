/*
 * Holds the process-wide registry of screen makers and runs them, logging any missing one.
 */
#include "app/Screens.h"

#include "platform/foundation/Log.h"
#include "platform/ui/ViewController.h"

Screens& Screens::shared()
{
    static Screens screens;
    return screens;
}

std::shared_ptr<ui::ViewController> Screens::make(const Maker& maker, const std::string& name)
{
    // An unset maker yields nullptr, so callers must handle getting no screen.
    if (!maker) {
        missing(name);
        return nullptr;
    }
    return maker();
}

void Screens::missing(const std::string& name) { foundation::Log::warning("no screen registered for " + name); }
