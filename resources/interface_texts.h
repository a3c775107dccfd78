// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's interface texts (German), compiled in. The window definitions
// carry English texts; these replace them at start, and every message, title,
// proposed file name and header the program uses comes from here. Blanks at
// either end are part of the texts. UTF-8, plain C++ so the engine, the file
// formats and the command-line tool can use them too.

#include "orvane_version.h"

namespace orvane::texts {

// Put on the main window at start
inline constexpr const char* TabFirst = "Oszillator 1";
inline constexpr const char* Osc2 = "Osz 2";
inline constexpr const char* Osc3 = "Osz 3";
inline constexpr const char* RadioIndependent = "Unabhängige Frequenz";
inline constexpr const char* RadioAdd = "Wie Ton 1 plus";
inline constexpr const char* RadioMultiply = "Wie Ton 1 mal";
inline constexpr const char* Logarithmic = "Logarithmisch";
inline constexpr const char* Bidirectional = "Bi-direktional";
inline constexpr const char* Channels = " Kanäle ";
inline constexpr const char* Left = "Links";
inline constexpr const char* Right = "Rechts";
inline constexpr const char* WaveFunction = "Funktion";
inline constexpr const char* WaveSine = "Sinus";
inline constexpr const char* WaveSquare = "Rechteck";
inline constexpr const char* WaveTriangular = "Dreieck";
inline constexpr const char* WaveWhiteNoise = "Weißes Rauschen";
inline constexpr const char* WavePinkNoise = "Rosa Rauschen";
inline constexpr const char* Period = "Periode ";
inline constexpr const char* Loop = "Schleife";
inline constexpr const char* SoundCard = " Soundkarte ";
inline constexpr const char* AddOscillator = "+1 Oszillator";
inline constexpr const char* RemoveOscillator = "-1 Oszillator";
inline constexpr const char* On = "EIN";
inline constexpr const char* Off = "AUS";
inline constexpr const char* Memory1 = "Speicher 1";
inline constexpr const char* Memory2 = "Speicher 2";
inline constexpr const char* Memory3 = "Speicher 3";
inline constexpr const char* Memory4 = "Speicher 4";
inline constexpr const char* FileMenu = "Datei"; // shown with "&" in front
inline constexpr const char* OpenPresets = "Presets öffnen";
inline constexpr const char* SavePresets = "Presets speichern";
inline constexpr const char* SaveAsWave = "Signal als Wave-Datei speichern";
inline constexpr const char* SoundCardSettings = "Soundkarteneinstellungen";
inline constexpr const char* Exit = "&Beenden";
inline constexpr const char* ControlsMenu = "Steuerung";
inline constexpr const char* OnOff = "EIN/AUS";
inline constexpr const char* Help = "Hilfe"; // menu and its first item: "&" in front
inline constexpr const char* About = "&Über dieses Programm...";
inline constexpr const char* Store = "Speichern";
inline constexpr const char* Rename = "Umbenennen";

// Joined with numbers or other texts
inline constexpr const char* OscPrefix = "Osz ";
inline constexpr const char* MemoryPrefix = "Speicher ";
inline constexpr const char* ProductTitle = "Orvane ";
inline constexpr const char* Version = orvane::kVersion;
inline constexpr const char* WaveNameSignal = "Signal ";
inline constexpr const char* WaveNameOscillators = " Oszillatoren ";
inline constexpr const char* WaveNameSeconds = " Sekunden.wav";
inline constexpr const char* OutputError =
    "Ausgabefehler im Audioadapter: "; // then a line break and the text

// Messages and dialog texts
inline constexpr const char* NoSoundCard = "Keine Soundkarte gefunden. Audioausgabe nicht möglich";
inline constexpr const char* SignalTooShort =
    "Für sehr kurze Signale verringern Sie bitte die Puffergröße und -anzahl in den "
    "'Kompatibilitätseinstellungen' im Menü 'Optionen'";
inline constexpr const char* PerformanceProblem = "Performanceproblem, Details in Hilfe";
inline constexpr const char* WrongFileFormat = "Wrong file format";
inline constexpr const char* WriteError = "Schreibfehler, kann Datei nicht speichern.";
inline constexpr const char* CdFormatQuestion =
    "Wenn sie WAV-Dateien auf CD brennen möchten, müssen diese in Stereo und mit 44,1kHz "
    "Abtastrate generiert werden. Ihre mometanen Einstellungen weichen hiervon ab. Soll dies "
    "jetzt korrigiert werden?";
inline constexpr const char* CdFormatCaption = "Hinweis";
inline constexpr const char* DoNotShowAgain = "Diese Meldung nicht wieder anzeigen.";
inline constexpr const char* ChoiceNotKept =
    "Die Wahl „Diese Meldung nicht wieder anzeigen.“ konnte nicht gespeichert "
    "werden:"; // then a line break and the reason
inline constexpr const char* Generating = "Ton wird erzeugt, bitte warten...";
inline constexpr const char* Cancel = "Abbrechen";
inline constexpr const char* SettingsCaption = "Soundkarteneinstellungen";
inline constexpr const char* SampleRateLabel = "Abtastrate (fs) [Hz]";
inline constexpr const char* BufferSizeLabel = "Puffergröße";
inline constexpr const char* BufferCountLabel = "Pufferanzahl";
inline constexpr const char* SettingsHelp = "Hilfe";

// The precise synthesis (menu "Steuerung") and the WAVE file types of the
// save dialog, in the order of the sample formats: 16-bit, 24-bit, float
inline constexpr const char* PreciseSynthesis = "Genaue Synthese (64 Bit)";
inline constexpr const char* WaveType16 = "WAVE 16 Bit";
inline constexpr const char* WaveType24 = "WAVE 24 Bit";
inline constexpr const char* WaveTypeFloat = "WAVE 32 Bit Gleitkomma";

// The signal view
inline constexpr const char* SignalView = "Signalanzeige";
inline constexpr const char* SignalViewMenu = "&Signalanzeige";
inline constexpr const char* Levels = "Pegel";
inline constexpr const char* Scope = "Oszilloskop";
inline constexpr const char* Spectrum = "Spektrum";
inline constexpr const char* TimeBase = "Zeitbasis";
inline constexpr const char* SpectrumHold = "Spitzen halten";
inline constexpr const char* SavePicture = "Bild speichern…";
inline constexpr const char* SaveSpectrum = "Spektrum speichern…";
inline constexpr const char* PictureFilter = "PNG-Bild (*.png)";
inline constexpr const char* SpectrumFilter = "CSV-Datei (*.csv)";
inline constexpr const char* SpectrumCsvHeader =
    "Frequenz (Hz),Pegel links (dBFS),Pegel rechts (dBFS)";
inline constexpr const char* LiveSource = "Wiedergabe";
inline constexpr const char* PausedSource = "Wiedergabe angehalten";
inline constexpr const char* PreviewSource = "Vorschau (erste Periode)";
inline constexpr const char* NoPreview = "Keine Vorschau: ";
inline constexpr const char* Clip = "Übersteuert";
inline constexpr const char* NotTriggered = "nicht getriggert";

// Never shown
inline constexpr const char* NoiseWord = "Rauschen";
inline constexpr const char* PresetFileHeader = "ORV Preset File V1.0";
inline constexpr const char* Maker = "Velstra";
inline constexpr const char* Product = "Orvane";

} // namespace orvane::texts
