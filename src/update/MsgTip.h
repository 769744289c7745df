#pragma once
// The prompt dialog: an object with the children "Content" (Text), "BtnOK" and "BtnCancel" (Button).
// MsgTip shows it, sets the content text, removes every click handler of both buttons and installs okCb
// and cancelCb. The dialog never hides itself: a handler hides the dialog object when it should.
//
// A dialog without one of its children raises Engine::ArgumentError naming it, before anything changes.
// Thread rules: main thread only.
#include <functional>
#include <string>

#include "engine/GameObject.h"

namespace HarlGame {

void MsgTip(Engine::GameObject& dialog, const std::string& content, std::function<void()> okCb,
            std::function<void()> cancelCb);

}  // namespace HarlGame
