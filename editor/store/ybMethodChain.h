// The method chain: an ordered list of object methods called one after the other, so that one change
// (a highlighter's attributes, an option object) reaches every editor that listens. Below the highlighters
// and the editing model, which both broadcast through it.
#pragma once

#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The method chain's error.
class EybMethodChain : public Exception {
public:
    using Exception::Exception;
};

// A method: an object and one of its member functions, comparable by both like a method pointer.
class TybMethod {
public:
    TybMethod() = default;
    template <class T>
    TybMethod(T* Object, void (T::*Member)(TObject*))
        : data_(Object), call_([Object, Member](TObject* Sender) { (Object->*Member)(Sender); })
    {
        static_assert(sizeof(Member) <= sizeof(code_), "member function pointer too large");
        if (Member != nullptr) {
            std::memcpy(code_.data(), &Member, sizeof(Member));
            hasCode_ = true;
        }
    }

    // False for an empty method (no code).
    explicit operator bool() const noexcept { return hasCode_; }
    bool operator==(const TybMethod& Other) const noexcept
    {
        return hasCode_ == Other.hasCode_ && data_ == Other.data_ && code_ == Other.code_;
    }
    void operator()(TObject* Sender) const { call_(Sender); }

private:
    const void* data_ = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> code_{};
    bool hasCode_ = false;
    std::function<void(TObject*)> call_;
};

// Called when a chained method raises; DoContinue (preset true) says whether the rest are called.
using TybExceptionEvent = std::function<void(TObject* Sender, Exception& E, bool& DoContinue)>;

// An ordered list of methods called one after the other by Fire.
class TybMethodChain : public TObject {
public:
    TybMethodChain() = default;
    TybMethodChain(const TybMethodChain&) = delete;
    TybMethodChain& operator=(const TybMethodChain&) = delete;

    // Appends AEvent; an empty method raises EybMethodChain.
    void Entry(const TybMethod& AEvent);
    // Removes every entry equal to AEvent; an empty method raises EybMethodChain.
    void Remove(const TybMethod& AEvent);
    // Calls every entry in order. An entry that a handler adds is first called by the next Fire; an entry
    // that a handler removes is never called again, not even later in the same Fire.
    void Fire();
    int Count() const noexcept { return static_cast<int>(methods_.size()); }

    TybExceptionEvent ExceptionHandler;

protected:
    virtual void CallEvent(const TybMethod& Event);
    // Without a handler the exception is raised again; with one its DoContinue is the answer.
    virtual bool DoHandleException(Exception& E);
    virtual std::string ClassName() const { return "TybMethodChain"; }

private:
    struct Link {
        TybMethod Method;
        bool Removed = false;
    };
    std::vector<std::shared_ptr<Link>> methods_;
};

// A method chain of notify events with one fixed sender.
class TybNotifyEventChain : public TybMethodChain {
public:
    explicit TybNotifyEventChain(TObject* Sender) : sender_(Sender) {}
    void Add(const TybMethod& AEvent) { Entry(AEvent); }
    void RemoveEvent(const TybMethod& AEvent) { Remove(AEvent); }
    TObject* Sender() const noexcept { return sender_; }

protected:
    void CallEvent(const TybMethod& Event) override { Event(sender_); }
    std::string ClassName() const override { return "TybNotifyEventChain"; }

private:
    TObject* sender_;
};
