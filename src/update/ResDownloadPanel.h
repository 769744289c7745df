#pragma once
// The boot scene's download panel: the object "ResDownloadUI", active, with this tree below it
//   Panel
//     DownLoad / ProgressBar (Slider), LoadText / Text (Text)
//     TextVersion (Text)
//     MsgTip / Content (Text), BtnOK (Button), BtnCancel (Button)
// and the controller GameResDownload added last, so that it finds the tree when it is created. It is real UI:
// an overlay canvas (sorted above the game's, scaled to a 1280x720 reference) with backgrounds, the bar's
// fill, the dialog's buttons with their captions, and an event system when the scene has none.
// Main thread only.
#include "engine/GameObject.h"
#include "update/GameResDownload.h"

namespace HarlGame {

// A new root object in the active scene; returns its controller.
GameResDownload* CreateResDownloadUI();

}  // namespace HarlGame
