// The marks the link places first and last among the start-up's code (the order file,
// data/portable/startup-order.txt, begins and ends with them), and at the end of the read-only
// data (cmake/portable-layout.ld); app/ProgramFile.cpp reads the program ahead between them. A
// file of their own: the layout puts ProgramFile.cpp's code, which runs before the loader's
// work is read, apart from the code they frame. C names, which those can give.
#ifdef PAPERDESK_STARTUP_ORDERED
extern "C" {
[[gnu::noinline]] void paperdesk_startup_code_begin() {
    asm volatile("");
}
[[gnu::noinline]] void paperdesk_startup_code_end() {
    asm volatile("");
}
extern const unsigned char paperdesk_startup_data_end[8];
const unsigned char paperdesk_startup_data_end[8] = {1};
}
#endif
