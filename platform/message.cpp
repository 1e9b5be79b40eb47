// message.cpp -- message boxes through the platform, or into a test's capture
#include "platform/message.h"

#include <cstdio>

#include "platform/platform.h"
#include "platform/signals.h"

static MessageCapture* activeCapture = nullptr;

MessageAnswer showMessage(const char* text, const char* caption, unsigned style) {
    bool isQuestion = (style & MessageYesNo) != 0;
    if (activeCapture) {
        if (activeCapture->count < capturedMessageRoom)
            activeCapture->messages[activeCapture->count] = {text, caption, style};
        activeCapture->count++;
        return isQuestion ? activeCapture->answer : MessageAnswer::Ok;
    }
    // Once a signal has asked the game to end, no box holds it up, and one that was up has gone.
    const MessageAnswer dismissed = isQuestion ? MessageAnswer::No : MessageAnswer::Ok;
    if (endSignalled()) return dismissed;
    if (platform) {
        messageBoxOpening();
        MessageAnswer answer = platform->messageBox(text, caption, style);
        messageBoxClosed();
        return endSignalled() ? dismissed : answer;
    }
    // No platform yet: a terminal user still learns why the game stopped.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return dismissed;
}

void beginMessageCapture(MessageCapture& capture) {
    capture.count = 0;
    activeCapture = &capture;
}

void endMessageCapture() { activeCapture = nullptr; }
