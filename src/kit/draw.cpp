#include "kit/draw.h"

namespace kit {

int SetBlendModeAndLevel(int, int) { return 0; }
int SetDrawBrightness(int, int, int) { return 0; }
int SetDrawSamplingMode(int) { return 0; }
int SelectDrawTarget(int target) { return target == BackBufferTarget ? 0 : -1; }
int ClearDrawTarget() { return 0; }
int DrawGraphAt(int, int, int, int) { return -1; }
int DrawGraphRect(int, int, int, int, int, int, int, int) { return -1; }
int DrawGraphStretched(int, int, int, int, int, int) { return -1; }
int DrawGraphRotatedScaled(int, int, double, double, int, int) { return -1; }
int DrawGraphOnQuad(int, int, int, int, int, int, int, int, int, int) { return -1; }
int DrawGraphThroughRule(int, int, int, int, int, int) { return -1; }
int DrawRectBox(int, int, int, int, std::uint32_t, int) { return 0; }
int CopyScreenAreaToGraph(int, int, int, int, int) { return -1; }
int CopyScreenAreaToSoftImage(int, int, int, int, int) { return -1; }

}  // namespace kit
