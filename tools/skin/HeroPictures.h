#pragma once

#include "tools/skin/Canvas.h"

namespace norvik::skin {

// The large pictures of the setup window: start, ring, logo, retry, finished, background; each
// at the scale given (2: the doubled skin).

// 190: the emblem inside a pale ring track, white around it (the key).
Canvas MakeStartPicture(int scale);
// 183: the start picture with the ring in colour; the same pixels everywhere else.
Canvas MakeRingPicture(int scale);
// 132: the emblem with its full ring, edges blended toward the grey of the ripples, key white.
Canvas MakeLogoPicture(int scale);
// 133: the finished emblem on its key RGB(66,35,126).
Canvas MakeFinishedPicture(int scale);
// 182: a pale picture that the failure message is written over; copied without key.
Canvas MakeRetryPicture(int scale);
// 185: the whole window of the finished page, with the finished emblem at its place.
Canvas MakeFullWindowBackground(int scale);
// The window icon: 256 × 256 with transparent corners.
Canvas MakeWindowIcon();

}  // namespace norvik::skin
