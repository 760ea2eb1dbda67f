// The host kit: the interactive host every toolkit (the window's SDL, the
// page's browser) runs under, in one place and free of SDL and the
// browser. A host keeps only what its toolkit owns: events, the clock, the
// surface it draws on.
//
// - interactive.h the interactive host: the waits, the frames, the
//                 turntable's steps, notices and snapshots (InteractiveHost)
// - toolkit.h     the seam a toolkit fills: now, wait, present, show, save
// - clip_recorder.h a clip of the screen, started and stopped by a command
//                 (ClipRecorder)
// - rows.h        the rows that changed between two frames
// - scaled.h      the picture at the size it is shown (ScaledPicture)
// - waiting.h     what the program waits for now (Waiting)
// - turntable.h   the angles the turntable types, and where the program waits
// - feed.h        the user's keys and the turntable's steps (KeyFeed)
// - frames.h      the display's change count and the refresh (ChangeWatch,
//                 FrameClock)
// - viewport.h    the first window, the scaling modes and the pointer's way
//                 back to screen pixels
// - time_of_day.h the local time of day the machine starts with
// - run.h         the run of the program and the message after an error
//
// The kit sees the machine only through the display door
// (platform/display.h), as every host does.
#pragma once

#include "host/kit/clip_recorder.h"
#include "host/kit/feed.h"
#include "host/kit/interactive.h"
#include "host/kit/frames.h"
#include "host/kit/rows.h"
#include "host/kit/run.h"
#include "host/kit/scaled.h"
#include "host/kit/time_of_day.h"
#include "host/kit/toolkit.h"
#include "host/kit/turntable.h"
#include "host/kit/viewport.h"
#include "host/kit/waiting.h"
