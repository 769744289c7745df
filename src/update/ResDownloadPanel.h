#pragma once
// The boot scene's download panel: the object "ResDownloadUI", active, with this tree below it
//   Panel
//     DownLoad / ProgressBar (Slider), LoadText / Text (Text)
//     TextVersion (Text)
//     MsgTip / Content (Text), BtnOK (Button), BtnCancel (Button)
// and the controller GameResDownload added last, so that it finds the tree when it is created.
// Main thread only.
#include "engine/GameObject.h"
#include "update/GameResDownload.h"

namespace HarlGame {

// A new root object in the active scene; returns its controller.
GameResDownload* CreateResDownloadUI();

}  // namespace HarlGame
