/*
 * Turns a list of sources into one CSV text table and carries the table's options between an ini
 * section and TCSVOptions. Reading and writing the options pass through the same clamping, so both
 * directions agree on the ranges. A save first repeats the can-save check, then writes the header,
 * then the rows by one of two writers: one for values at times of their own, one for sources of
 * equal timing. The writers report failure through a shared exception pointer, which is rethrown
 * at the end.
 */
#include "files/TASCIIFileFormat.h"

#include "files/ElementTimes.h"
#include "files/TTextFileWriter.h"
#include "foundation/InterfaceRoutines.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemIniFile.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

namespace kelvara {

namespace {

// Limits both kinds of list: EqualTimingSourcesOf gets it as an argument, while sources with their
// own times are counted against it directly.
constexpr std::size_t MaxSources = 32;

} // namespace

TCSVOptions ReadCSVOptions(TMemIniFile &options, std::u16string_view section)
{
    // Separators are stored by name, not as characters: the name gives an index into the table and
    // the entry there gives the character. WriteCSVOptions goes the other way through the same
    // tables.
    TCSVOptions o;
    o.ColumnSep = CSVColumnSeparators[CSVSeparatorIndexOfName(
                                          CSVColumnSeparators,
                                          options.ReadString(section, u"ColumnSeparator", u"SemiColon"))]
                      .Char;
    o.SampleNumber = options.ReadBool(section, u"SampleNumber", false);
    o.Base = options.ReadBool(section, u"RelativeTime", true);
    o.DecimalSep = CSVDecimalSeparators[CSVSeparatorIndexOfName(
                                            CSVDecimalSeparators,
                                            options.ReadString(section, u"DecimalSeparator", u"Dot"))]
                       .Char;
    // The index of the name becomes the enum value, and WriteCSVOptions indexes
    // CSVFloatFormatNames with that value. The order of the enum and of the names must therefore
    // stay the same, or stored options change their meaning.
    o.FloatFormat = static_cast<TFloatTextFormat>(
        CSVFloatFormatIndexOfName(options.ReadString(section, u"NumberFormat", u"General")));
    o.Precision = options.ReadInteger(section, u"Precision", 8);
    o.Digits = options.ReadInteger(section, u"Digits", 0);
    // Numbers edited by hand are brought into range here: a Precision of 40 becomes 15, a Digits
    // of -2 becomes 0.
    return ClampedCSVOptions(o);
}

void WriteCSVOptions(TMemIniFile &options, std::u16string_view section, const TCSVOptions &values)
{
    // Clamped before storing, so the section holds the values that the next read will give back.
    const TCSVOptions o = ClampedCSVOptions(values);
    options.WriteString(section, u"ColumnSeparator",
                        CSVColumnSeparators[CSVSeparatorIndex(CSVColumnSeparators, o.ColumnSep)].Name);
    options.WriteBool(section, u"SampleNumber", o.SampleNumber);
    options.WriteBool(section, u"RelativeTime", o.Base);
    options.WriteString(section, u"DecimalSeparator",
                        CSVDecimalSeparators[CSVSeparatorIndex(CSVDecimalSeparators, o.DecimalSep)].Name);
    options.WriteString(section, u"NumberFormat",
                        CSVFloatFormatNames[static_cast<std::size_t>(o.FloatFormat)]);
    options.WriteInteger(section, u"Precision", o.Precision);
    options.WriteInteger(section, u"Digits", o.Digits);
}

TASCIIFileFormat::TASCIIFileFormat()
    : TDataFileFormatWithOptions(u"CSV files", u"csv", 4)
{
    FSaveOptionsFrameClass = "TASCIISaveOptionsFrame";
}

void TASCIIFileFormat::ReadOptions(TMemIniFile &options, const WideString &section)
{
    FOptions = ReadCSVOptions(options, section);
}

void TASCIIFileFormat::WriteOptions(TMemIniFile &options, const WideString &section) const
{
    WriteCSVOptions(options, section, FOptions);
}

TCSVOptions TASCIIFileFormat::Chosen(const TCSVOptions &chosen) const
{
    return ClampedCSVOptions(chosen);
}

bool TASCIIFileFormat::CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects)
{
    if (!AreAllSourcesOrSourceContainers(objects)) {
        return false;
    }
    // Containers are expanded first, so the limit counts the sources inside them, not the objects
    // passed in.
    const std::vector<TComPtr<ISource>> sources = ExpandedSourcesOf(objects);
    if (!AnySourceHasOwnElementTimes(sources)) {
        return !EqualTimingSourcesOf(objects, MaxSources).empty();
    }
    // Values at times of their own share the time column only with values at the same times.
    TTimedElements times;
    std::vector<std::vector<double>> columns;
    // The count is tested first, so 33 sources are refused without reading a value. The columns
    // read here serve just for the answer; SaveObjectData reads them again.
    return sources.size() <= MaxSources && ReadTimedColumns(sources, times, columns);
}

bool TASCIIFileFormat::SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                                      const WideString &wsFilename,
                                      TMemIniFile *options)
{
    // Must come before the stream is opened, because fmCreate empties an existing file of that
    // name. The code below also relies on it when it takes sources[0].
    if (!CanSaveObjectData(objects)) {
        return false;
    }
    // The choice comes from the ini passed in, or from the defaults; FOptions is not consulted.
    const TCSVOptions o = options != nullptr ? ReadCSVOptions(*options, GetOptionsSection())
                                             : TCSVOptions{};
    TFileStream stream(wsFilename, fmCreate);
    TTextFileWriter file(stream);
    // Holds the references while the writers work with the plain pointers in sources, so it must
    // outlive them.
    const std::vector<TComPtr<ISource>> held = ExpandedSourcesOf(objects);
    std::vector<ISource *> sources;
    for (const auto &source : held) {
        sources.push_back(source.Get());
    }
    std::exception_ptr error;
    bool result = WriteCSVHeader(file, sources, o.SampleNumber, o.Base, o.ColumnSep, &error);
    if (result) {
        // Values at times of their own: each row at its value's own sample of the axis.
        TTimedElements times;
        std::vector<std::vector<double>> columns;
        // When ReadTimedColumns answers false, the sources have equal timing, as the check above
        // let nothing else through. The first source then gives the row count and the time base
        // for the whole table.
        result = ReadTimedColumns(held, times, columns)
                     ? WriteCSVRowsAt(file, times.SampleNumbers, columns, times.Axis, o, &error)
                     : WriteCSVRows(file,
                                    sources,
                                    0,
                                    sources[0]->GetDataSize(),
                                    CSVTimingOf(sources[0]),
                                    o,
                                    &error);
    }
    // A failed write is told as it is, not as a bare "not saved".
    if (error) {
        std::rethrow_exception(error);
    }
    stream.Close();
    return result;
}

void TASCIIFileFormat::InitSaveOptionsFrame(const std::vector<TComPtr<IInterface>> &objects)
{
    TCustomDataFileFormat::InitSaveOptionsFrame(objects);
    // A frame that is absent or of another kind gives nullptr, and then the base class's setup is
    // all that happens.
    auto *view = dynamic_cast<TCSVOptionsView *>(SaveOptionsFrame());
    if (view == nullptr) {
        return;
    }
    const std::vector<TComPtr<ISource>> sources = ExpandedSourcesOf(objects);
    // The first source decides the caption for the whole table; an empty list counts as not a
    // spectrum.
    view->ShowSpectrumBase(!sources.empty() && sources[0]->GetDomain() == TDomain::dmFrequency);
}

} // namespace kelvara
