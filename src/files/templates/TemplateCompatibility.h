#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

class IInstrument;

// Whether the measurement template (a setting file) can run on the instrument: loaded with
// the template's instrument settings, the instrument must end up with exactly the settings
// the template asks for: mode, fixed base with its measurement time (within 5e-12 s) or at
// least the sample frequency and record length, the instrument trigger, and each enabled
// channel's coupling, automatic ranging, range and channel trigger. A template may also ask
// for differential inputs ("DIRQ") or, through its ini text ("TINI"), for the demonstration
// instrument of the EMI model, and may accept DC volts where it asks for AC volts. A template
// without an instrument section fits every instrument; one that cannot be read fits none.
//
// `aClone` is changed by the check: pass a clone (IInstrument::Clone), never the instrument
// in use. Channel numbers are taken from the template only as far as the instrument has
// channels. Never raises. Main thread.
bool CheckTemplateCompatible(const WideString &wsFileName, IInstrument *aClone);

// Files larger than this are read from disk, smaller ones into memory first.
inline constexpr std::int64_t TemplateInMemoryLimit = 0xA00000;

} // namespace kelvara
