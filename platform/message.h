// message.h -- the game's message boxes: fixed texts, captions and buttons
#pragma once

// Button and icon bits, with the values of the Windows message-box styles the texts were written for.
enum MessageStyle : unsigned {
    MessageOk = 0x00,
    MessageYesNo = 0x04,
    MessageIconStop = 0x10,
    MessageIconQuestion = 0x20,
    MessageIconExclamation = 0x30,
    MessageIconInformation = 0x40,
};

enum class MessageAnswer { Ok, Yes, No };

// The caption of every box that says why something could not be done.
constexpr const char* errorCaption = "ERROR";

// Shows one message box with no owner window and waits for the answer.
MessageAnswer showMessage(const char* text, const char* caption, unsigned style);

// Tests capture message boxes instead of showing them: a real one would block.
constexpr int capturedMessageRoom = 16;
struct CapturedMessage {
    const char* text;
    const char* caption;
    unsigned style;
};
struct MessageCapture {
    CapturedMessage messages[capturedMessageRoom];
    int count = 0;             // messages shown since the capture began (may exceed the room)
    MessageAnswer answer = MessageAnswer::Yes;  // what every captured Yes/No question answers
};
void beginMessageCapture(MessageCapture& capture);  // later messages go here, not to the screen
void endMessageCapture();
