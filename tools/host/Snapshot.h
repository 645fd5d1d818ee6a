#pragma once

#include "HostCommon.h"

namespace host
{
// `snapshot PLUGIN.vst3 OUT.png [--size compact|large] [--state FILE] [--hold-until FILE]
// [--save-state FILE]`; returns the exit code.
int runSnapshotCommand (const juce::StringArray& args);
} // namespace host
