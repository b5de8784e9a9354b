#pragma once

#include <string>

namespace korvane {

enum class SoundSource { File, DefaultEvent };

// A sound file that cannot be opened and read plays the desktop's default message
// sound instead, as Windows' PlaySound does without SND_NODEFAULT.
SoundSource choose_sound_source(const std::string& wav_path);

// PlaySound(path, SND_FILENAME | SND_ASYNC) on libcanberra: returns at once, a new
// sound cuts off one still playing, every failure is ignored. Callable from any thread.
void play_message_sound(const std::string& wav_path);

} // namespace korvane
