// The music operations of the medium level: they apply the current submatrix's settings to the
// music subsystem's quantization and kern conversion.
#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/music/ZetKern.h"
#include "zetmatrix/music/quantization.h"

int ZetMatrixMedium::quantizeNoteOnQuantaTime(int quanta) {
  return zetQuantizeNoteOnQuantaTime(quanta, getMidiNoteOnQuantization());
}

int ZetMatrixMedium::quantizeDurationQuantaTime(int quanta) {
  return zetQuantizeDurationQuantaTime(quanta, getMidiDurationQuantization());
}

int ZetMatrixMedium::convertKERNFileToMIDIFile(char* kernPath, char* midiPath) {
  return zetConvertKernFileToMidiFile(kernPath, midiPath);
}
