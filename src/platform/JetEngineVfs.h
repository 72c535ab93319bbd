#pragma once
#include <QStringList>

namespace jet {

namespace detail {
// The name of the VFS every connection of the program runs on (see JetEngineVfs.cpp).
// The first call makes the engine's settings for the whole process, before the engine
// starts: whatever reaches the engine calls this first.
const char* programVfs();
// The settings the engine did not take because something had started it before (each also
// told on the standard error output); empty when all were taken.
QStringList refusedEngineSettings();
} // namespace detail

} // namespace jet
