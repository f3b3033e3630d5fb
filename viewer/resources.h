// The viewer's resources: the dialog template with its control ids, the application icon and the
// banner picture.
#pragma once

#include "platform/dialog_template.h"
#include "platform/surface.h"

namespace kova {

enum ControlId : int {
    kIdExit = 1,
    kIdFileName = 1000,
    kIdBrowse = 1001,
    kIdDisplay = 1004,
    kIdScreen40x32 = 1006,
    kIdScreen80x64 = 1007,
    kIdScreen160x120 = 1008,
    kIdScreen160x160 = 1009,
    kIdScreen320x240 = 1010,
    kIdAnimationOn = 1011,
    kIdBlackWhite = 1012,
    kIdFullColor = 1013,
    kIdFileSize = 1014,
    kIdGray = 1015,
    kIdPortrait = 1016,
    kIdLandscape = 1017,
    kIdAnimationOff = 1018,
    kIdFrameRate = 1019,
    kIdDrawingSize = 1020,
    kIdUserWidth = 1021,
    kIdUserHeight = 1022,
    kIdBanner = 1024,
    kIdUserDefine = 1027,
    kIdFooter = 1028,
};

// The viewer's dialog, template 102.
const ui::DialogTemplate& ViewerDialogTemplate();

// The application icon (resource 128), 32 x 32 and 16 x 16.
const ui::Icon& ApplicationIcon();

// The banner picture (resource 130), 404 x 42.
const ui::Picture& BannerPicture();

// The icon drawn at any size, for the desktop's icon files.
ui::Picture DrawApplicationIcon(int size);

}  // namespace kova
