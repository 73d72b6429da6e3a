#pragma once
// The platform's notifications as a fixed set of event objects: a kind, the
// retriever's clock when the event last fired (0 when it never did) and a
// small state of each kind. Readers keep the time stamp they saw last and
// treat a later one as new.

#include <atomic>
#include <cstdint>

namespace vorn {

enum VoSystemEventType : std::uint32_t {
    VO_SYSTEM_EVENT_UI = 0,
    VO_SYSTEM_EVENT_SIGNIN = 1,
    VO_SYSTEM_EVENT_STORAGE_DEVICE = 3,
    VO_SYSTEM_EVENT_ONLINE_INVITE = 5,
    VO_SYSTEM_EVENT_EXIT = 8,
    VO_SYSTEM_EVENT_CONTENT_INSTALLED = 11,
    VO_SYSTEM_EVENT_CONTENT_CHANGED = 13,
};

class VoISystemEvent {
public:
    explicit VoISystemEvent(std::uint32_t type) : m_type(type) {}
    virtual ~VoISystemEvent() = default;

    // Puts the state back to its quiet value; most kinds have none.
    virtual void reset() {}
    // Called once per update; true when the event fired in it.
    virtual bool updateStateSteam() = 0;

    std::uint32_t getType() const { return m_type; }
    // Atomic: the message-dialog notice stamps the UI event from the thread
    // that shows the dialog.
    double getTime() const { return m_time.load(std::memory_order_acquire); }
    void setTime(double time) { m_time.store(time, std::memory_order_release); }

protected:
    VoISystemEvent(const VoISystemEvent& other) : m_type(other.m_type), m_time(other.getTime()) {}
    VoISystemEvent& operator=(const VoISystemEvent& other) {
        m_type = other.m_type;
        setTime(other.getTime());
        return *this;
    }

    std::uint32_t m_type;
    std::atomic<double> m_time{0.0};
};

// Whether something of the platform covers the game and should take its
// input: bit 0 the overlay, bit 1 an engine message dialog. The dialog bit
// is changed from the thread that shows the dialog.
class VoUIEvent : public VoISystemEvent {
public:
    static constexpr std::uint32_t kOverlayActive = 0x1;
    static constexpr std::uint32_t kMessageDialogShown = 0x2;

    VoUIEvent() : VoISystemEvent(VO_SYSTEM_EVENT_UI) {}
    VoUIEvent(const VoUIEvent& other);
    VoUIEvent& operator=(const VoUIEvent& other);

    bool updateStateSteam() override { return false; }

    std::uint32_t getFlags() const { return m_flags.load(std::memory_order_acquire); }
    void setFlags(std::uint32_t bits) { m_flags.fetch_or(bits, std::memory_order_acq_rel); }
    void clearFlags(std::uint32_t bits) { m_flags.fetch_and(~bits, std::memory_order_acq_rel); }

private:
    std::atomic<std::uint32_t> m_flags{0};
};

// 1 signed out, 2 signed in; fires when that changes.
class VoSigninEvent : public VoISystemEvent {
public:
    static constexpr std::uint32_t kSignedOut = 1;
    static constexpr std::uint32_t kSignedIn = 2;

    VoSigninEvent();
    bool updateStateSteam() override;

    std::uint32_t getState() const { return m_state; }
    // Only one local user, whose id is all ones.
    bool getCurrentUserID(int index, std::uint32_t& id) const;

private:
    static std::uint32_t readState();

    std::uint32_t m_state;
};

class VoStorageDeviceEvent : public VoISystemEvent {
public:
    VoStorageDeviceEvent() : VoISystemEvent(VO_SYSTEM_EVENT_STORAGE_DEVICE) {}
    bool updateStateSteam() override {
        m_state = 1;
        return false;
    }
    void reset() override { m_state = 0; }
    std::uint8_t getState() const { return m_state; }

private:
    std::uint8_t m_state = 0;
};

// A lobby the player was invited to and accepted; fires every update.
class VoOnlineInviteEvent : public VoISystemEvent {
public:
    VoOnlineInviteEvent() : VoISystemEvent(VO_SYSTEM_EVENT_ONLINE_INVITE) {}
    VoOnlineInviteEvent(const VoOnlineInviteEvent&) = delete;
    // Takes over the source's pending acceptance.
    VoOnlineInviteEvent& operator=(VoOnlineInviteEvent& other);

    bool updateStateSteam() override { return true; }

    // True once per acceptance; the pad index is left as it is.
    bool getPlayerAcceptedInvite(int& pad);
    void setAcceptedInvite(std::uint64_t lobbyId);
    std::uint64_t getLobbyId() const { return m_lobbyId; }

private:
    std::uint64_t m_lobbyId = 0;
    bool m_accepted = false;
};

// The platform asked the game to quit; fires every update.
class VoExitEvent : public VoISystemEvent {
public:
    VoExitEvent() : VoISystemEvent(VO_SYSTEM_EVENT_EXIT) {}
    VoExitEvent(const VoExitEvent& other) : VoISystemEvent(other), m_exitRequested(other.m_exitRequested) {}
    // Copies the request only: the holder keeps its own time stamp.
    VoExitEvent& operator=(const VoExitEvent& other) {
        m_exitRequested = other.m_exitRequested;
        return *this;
    }

    bool updateStateSteam() override { return true; }

    bool isExitRequested() const { return m_exitRequested; }
    void setExitRequested(bool requested) { m_exitRequested = requested; }

private:
    bool m_exitRequested = false;
};

class VoContentInstalledEvent : public VoISystemEvent {
public:
    VoContentInstalledEvent() : VoISystemEvent(VO_SYSTEM_EVENT_CONTENT_INSTALLED) {}
    bool updateStateSteam() override {
        m_state = 1;
        return false;
    }
    void reset() override { m_state = 0; }
    std::uint8_t getState() const { return m_state; }
    void setState(std::uint8_t state) { m_state = state; }

private:
    std::uint8_t m_state = 0;
};

// Fires every update; the game's storage stage sets and resets its flag.
class VoContentChangedEvent : public VoISystemEvent {
public:
    VoContentChangedEvent() : VoISystemEvent(VO_SYSTEM_EVENT_CONTENT_CHANGED) {}
    bool updateStateSteam() override { return true; }
    void reset() override { m_state = 0; }
    std::uint8_t getState() const { return m_state; }
    void setState(std::uint8_t state) { m_state = state; }

private:
    std::uint8_t m_state = 0;
};

}  // namespace vorn
