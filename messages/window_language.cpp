// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/window_language.h"

#include <QStringList>
#include <optional>

namespace orvane {

namespace {

// One text of a lower layer and its German form. "%1" and "%2" stand for the
// variable parts (a file name, a number, a text of the system), which go into
// the German form as they are, or in their German form when the table knows
// them ("The file is read-only." behind a file name). A new text is one line.
struct Wording {
    const char* english;
    const char* german;
};

constexpr Wording kWordings[] = {
    // The wave-out services: the texts common to every sound output.
    {"The operation completed successfully.", "Der Vorgang wurde erfolgreich beendet."},
    {"The audio device reported an unspecified error.",
     "Das Audiogerät meldet einen nicht näher bezeichneten Fehler."},
    {"There is no audio output device with this number.",
     "Es gibt kein Audioausgabegerät mit dieser Nummer."},
    {"The audio output device is not ready.", "Das Audioausgabegerät ist nicht bereit."},
    {"The audio output device is already in use.", "Das Audioausgabegerät wird bereits verwendet."},
    {"The audio stream is not open.", "Der Audiodatenstrom ist nicht geöffnet."},
    {"No audio output system is available.", "Es ist kein Audioausgabesystem vorhanden."},
    {"There is not enough memory for the audio output.",
     "Für die Audioausgabe ist nicht genügend Speicher vorhanden."},
    {"The audio output device does not support this operation.",
     "Das Audioausgabegerät unterstützt diesen Vorgang nicht."},
    {"The audio output device cannot play this format.",
     "Das Audioausgabegerät kann dieses Format nicht wiedergeben."},
    {"The audio output device is still playing a buffer.",
     "Das Audioausgabegerät spielt noch einen Puffer ab."},
    {"The audio buffer has not been prepared.", "Der Audiopuffer ist nicht vorbereitet."},
    {"The audio device did not respond.", "Das Audiogerät hat nicht geantwortet."},
    {"Unknown audio output error %1.", "Unbekannter Fehler der Audioausgabe %1."},
    // The sound server (PulseAudio or PipeWire) and ALSA.
    {"The sound server does not answer.", "Der Soundserver antwortet nicht."},
    {"The sound server reports: %1.", "Der Soundserver meldet: %1."},
    {"The audio device reports: %1.", "Das Audiogerät meldet: %1."},
    // Preset files and WAVE files.
    {"Cannot create file \"%1\". %2", "Die Datei \"%1\" kann nicht angelegt werden. %2"},
    {"Cannot write file \"%1\". %2", "Die Datei \"%1\" kann nicht geschrieben werden. %2"},
    {"Cannot open file \"%1\". %2", "Die Datei \"%1\" kann nicht geöffnet werden. %2"},
    {"Cannot read file \"%1\". %2", "Die Datei \"%1\" kann nicht gelesen werden. %2"},
    {"The file is read-only.", "Die Datei ist schreibgeschützt."},
    {"The file is not writable.", "Die Datei ist nicht beschreibbar."},
    {"iconv cannot convert from %1 to %2", "iconv kann nicht von %1 nach %2 umwandeln"},
    {"memory %1 holds %2 oscillators", "Speicher %1 enthält %2 Oszillatoren"},
    {"memory number %1 is not 1..4", "Speichernummer %1 liegt nicht zwischen 1 und 4"},
    // The settings key.
    {"Cannot write the settings to %1: access denied.",
     "Die Einstellungen können nicht in %1 gespeichert werden: Zugriff verweigert."},
    {"Cannot write the settings to %1: the file is not a settings file.",
     "Die Einstellungen können nicht in %1 gespeichert werden: Die Datei ist keine "
     "Einstellungsdatei."},
    {"Cannot write the settings to %1.",
     "Die Einstellungen können nicht in %1 gespeichert werden."},
};

// A wording split at its variable parts: the fixed pieces around them and the
// number of each part ("%1" is 0) in the order they stand.
struct Pattern {
    QStringList pieces; // one more than parts
    QList<int> parts;
};

Pattern Split(const QString& text) {
    Pattern p;
    QString piece;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1].isDigit()) {
            p.pieces.append(piece);
            piece.clear();
            p.parts.append(text[i + 1].digitValue() - 1);
            ++i;
        } else {
            piece += text[i];
        }
    }
    p.pieces.append(piece);
    return p;
}

qsizetype FixedLength(const Pattern& p) {
    qsizetype n = 0;
    for (const QString& piece : p.pieces)
        n += piece.size();
    return n;
}

// The variable parts of line when it has the form of pattern, by number. The
// pieces between parts are looked for from the right, so that the first part,
// a file name say, may hold anything.
std::optional<QStringList> Match(const Pattern& pattern, const QString& line) {
    const QString& first = pattern.pieces.front();
    const QString& last = pattern.pieces.back();
    if (pattern.parts.isEmpty())
        return line == first ? std::optional<QStringList>(QStringList()) : std::nullopt;
    if (!line.startsWith(first) || !line.endsWith(last) || line.size() < first.size() + last.size())
        return std::nullopt;
    QStringList values(pattern.parts.size());
    qsizetype end = line.size() - last.size(); // the end of the part being read
    for (qsizetype k = pattern.parts.size() - 1; k > 0; --k) {
        const QString& piece = pattern.pieces[k];
        // (A negative start would make lastIndexOf count from the end.)
        if (piece.isEmpty() || end - piece.size() < first.size())
            return std::nullopt;
        const qsizetype at = line.lastIndexOf(piece, end - piece.size());
        if (at < first.size())
            return std::nullopt;
        values[pattern.parts[k]] = line.mid(at + piece.size(), end - at - piece.size());
        end = at;
    }
    values[pattern.parts[0]] = line.mid(first.size(), end - first.size());
    return values;
}

QString LineInWindowLanguage(const QString& line) {
    // The wording whose fixed text covers most of the line wins: "Cannot write
    // the settings to %1: access denied." before "Cannot write the settings to
    // %1.", whatever their order in the table.
    const Wording* best = nullptr;
    qsizetype bestLength = -1;
    QStringList bestValues;
    for (const Wording& wording : kWordings) {
        const Pattern pattern = Split(QString::fromUtf8(wording.english));
        const auto values = Match(pattern, line);
        if (values && FixedLength(pattern) > bestLength) {
            best = &wording;
            bestLength = FixedLength(pattern);
            bestValues = *values;
        }
    }
    if (!best)
        return line;
    const Pattern german = Split(QString::fromUtf8(best->german));
    QString result = german.pieces.front();
    for (qsizetype k = 0; k < german.parts.size(); ++k)
        result += LineInWindowLanguage(bestValues.value(german.parts[k])) + german.pieces[k + 1];
    return result;
}

} // namespace

QString InWindowLanguage(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = LineInWindowLanguage(line);
    return lines.join(u'\n');
}

} // namespace orvane
