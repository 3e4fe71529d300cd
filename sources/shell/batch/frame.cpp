// The live batch frame, the frames saved by CALL, and the end of a batch file.
#include "batch.h"
#include "dos.h"

batch_frame live_frame;
uint16_t frame_save_pointer = 0;
int16_t call_depth = 0;

void end_batch() {
    dos_close(batch_handle);
    batch_handle = 0;
    echo_flag = 1;
    if (call_depth == 0) return;
    --call_depth;
    frame_save_pointer = uint16_t(frame_save_pointer + sizeof(batch_frame));
    __builtin_memcpy(&live_frame, reinterpret_cast<void*>(uintptr_t(frame_save_pointer)), sizeof(batch_frame));
}
