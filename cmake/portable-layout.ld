/* The portable program's file, laid out for a start from a disc (cmake/PortableLinux.cmake):
   its headers, dynamic symbols and read-only data, then its code, the start-up's first (lld
   places it by the order file), form one run from the file's beginning, which the program reads
   ahead (app/ProgramFile.cpp) to the end of the code's placed part. What the start-up reads
   little of or the loader alone goes after the code: Qt's translations (one language's file at
   most), the unwinding tables, and the relocations, right before the writable data the loader
   relocates, so that it reads the two together. */
SECTIONS {
  .rodata.end : { *(.rodata.paperdesk_startup_data_end) }
} INSERT AFTER .rodata;
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
  .plt : { *(.plt) *(.iplt) }
} INSERT BEFORE .text;
SECTIONS {
  .rodata.late : {
    *(.rodata.paperdesk_qt_translation_data .rodata._ZL29paperdesk_qt_translation_data)
  }
  .qtmimedatabase : { *(.qtmimedatabase) }
  .gcc_except_table : { *(.gcc_except_table .gcc_except_table.*) }
  .eh_frame_hdr : { *(.eh_frame_hdr) }
  .eh_frame : { KEEP(*(.eh_frame)) }
  .rela.dyn : { *(.rela.dyn) }
  .rela.plt : { *(.rela.plt) }
} INSERT AFTER .text;
