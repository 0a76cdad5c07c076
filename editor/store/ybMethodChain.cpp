// The method chain: entries called in order, each change of the chain safe while it fires.
#include "editor/store/ybMethodChain.h"

void TybMethodChain::Entry(const TybMethod& AEvent)
{
    if (!AEvent)
        throw EybMethodChain(ClassName() + ".Entry : the parameter `AEvent' must be specified.");
    methods_.push_back(std::make_shared<Link>(Link{AEvent, false}));
}

void TybMethodChain::Remove(const TybMethod& AEvent)
{
    if (!AEvent)
        throw EybMethodChain(ClassName() + ".Remove: the parameter `AEvent' must be specified.");
    for (auto i = methods_.size(); i-- > 0;)
        if (methods_[i]->Method == AEvent) {
            methods_[i]->Removed = true; // a Fire under way skips it
            methods_.erase(methods_.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

void TybMethodChain::Fire()
{
    // A handler may change the chain while it runs. The entries present at the start are walked in order;
    // one removed meanwhile is skipped, as its object may be gone.
    const std::vector<std::shared_ptr<Link>> snapshot = methods_;
    for (const auto& entry : snapshot) {
        if (entry->Removed)
            continue;
        try {
            CallEvent(entry->Method);
        } catch (Exception& e) {
            if (!DoHandleException(e))
                break;
        }
    }
}

void TybMethodChain::CallEvent(const TybMethod& Event) { Event(this); }

bool TybMethodChain::DoHandleException(Exception& E)
{
    if (!ExceptionHandler)
        throw;
    bool doContinue = true;
    try {
        ExceptionHandler(this, E, doContinue);
    } catch (...) {
        throw EybMethodChain(ClassName() +
                             ".DoHandleException : MUST NOT occur any kind of exception in ExceptionHandler");
    }
    return doContinue;
}
