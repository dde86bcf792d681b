#pragma once

namespace kelvara {

class TObject;

// Carries the program-wide root handlers of chunk files: every chunk file the program
// creates gets the version stamp "SVER" in its root form, and opening a file stamped by a
// newer program version warns once per run. Without state; the start-up registration
// installs the handlers of the one object FakeClass(). Main thread.
class TFakeClass
{
public:
    // `sender` is the chunk stream (TIFFStream) whose root form was just created: writes
    // "SVER" (8 bytes, GetFileVersion64) into it. No "WVER": this system has no Windows
    // version.
    void NewIFFRoot(TObject *sender);
    // `sender` is the opened chunk stream: reads "SVER" of its root form and warns (a
    // remembered-answer message, kept until the program ends) when the file comes from a
    // newer version, the build part ignored.
    void IFFRootOpened(TObject *sender);
};

TFakeClass &FakeClass() noexcept;

} // namespace kelvara
