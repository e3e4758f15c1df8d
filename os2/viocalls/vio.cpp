// The video service over the console terminal: the text mode is the
// terminal's window, 80 by 25 when the process has no terminal or the
// terminal does not tell.
#include "../common/far16.h"
#include "../common/services.h"

#include <sys/ioctl.h>

namespace {

constexpr USHORT kDefaultCols = 80;
constexpr USHORT kDefaultRows = 25;
constexpr USHORT kCellWidth = 9;            // pixels of a character cell of the text mode
constexpr USHORT kCellHeight = 16;

__attribute__((constructor)) void start()
{
    DosFlatToSel(__os2_text16);
}

}  // namespace

extern "C" {

// VioGetMode(PVIOMODEINFO pvioModeInfo, HVIO hvio): fills as much of the
// record as its cb asks for.
__attribute__((visibility("hidden"))) ULONG vioGetMode(const unsigned char *pbArgs)
{
    USHORT hvio = layer::arg16(pbArgs, 0);
    ULONG fp = layer::arg32(pbArgs, 2);
    if (hvio != 0)
        return ERROR_INVALID_HANDLE;
    auto *pcb = static_cast<USHORT *>(layer::farRecord(fp, sizeof(USHORT)));
    if (!pcb || *pcb < sizeof(USHORT))
        return ERROR_INVALID_PARAMETER;
    size_t cb = *pcb < sizeof(VIOMODEINFO) ? *pcb : sizeof(VIOMODEINFO);
    void *pvRecord = layer::farRecord(fp, cb);
    if (!pvRecord)
        return ERROR_INVALID_PARAMETER;
    VIOMODEINFO mode;
    memset(&mode, 0, sizeof(mode));
    mode.cb = USHORT(cb);
    mode.fbType = VGMT_OTHER;
    mode.color = COLORS_16;
    mode.col = kDefaultCols;
    mode.row = kDefaultRows;
    struct winsize ws;
    int fd = __os2_console();
    if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col && ws.ws_row) {
        mode.col = ws.ws_col;
        mode.row = ws.ws_row;
    }
    mode.hres = USHORT(mode.col * kCellWidth);
    mode.vres = USHORT(mode.row * kCellHeight);
    memcpy(pvRecord, &mode, cb);
    return NO_ERROR;
}

}  // extern "C"
