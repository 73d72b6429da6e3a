#pragma once
// Carbon event references, as far as the porting layer pumps them: a small
// in-process queue of retained events with a class and a kind. Linux sends
// no Carbon events of its own (the quit arrives as an Apple event).

#include <cstdint>

using EventRef = struct OpaqueEventRef*;
using EventTargetRef = struct OpaqueEventTargetRef*;
using OSStatus = std::int32_t;

enum : OSStatus { noErr = 0, eventNotHandledErr = -9874, eventLoopTimedOutErr = -9875, paramErr = -50 };

// A new event with one reference.
EventRef CreateEvent(std::uint32_t eventClass, std::uint32_t kind);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
std::uint32_t GetEventClass(EventRef event);
std::uint32_t GetEventKind(EventRef event);

// The target that dispatches events taken from the queue.
EventTargetRef GetEventDispatcherTarget();
// Queues the event (retained) for the target; paramErr for null arguments.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
// Posts to the queue (retained) for a later ReceiveNextEvent.
OSStatus PostEventToQueue(EventRef event);
// Takes the oldest event (the caller owns the reference) or eventLoopTimedOutErr.
OSStatus ReceiveNextEvent(EventRef* out);
// Events waiting.
std::uint32_t GetNumEventsInQueue();
