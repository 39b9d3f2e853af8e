/* The portable program's file, laid out for a start from a disc (cmake/PortableLinux.cmake).
   From its beginning: the headers, the dynamic symbols and the relocations, the writable data
   they relocate, the read-only data, then the code, the start-up's first (lld places it by the
   order file): what the loader reads and then what the program reads ahead
   (app/ProgramFile.cpp), to the end of the code's placed part, in one sweep. What the start-up
   reads little of goes behind the code: Qt's translations (one language's file at most) and
   the unwinding tables. */
SECTIONS {
  .tdata : { *(.tdata .tdata.*) }
  .tbss : { *(.tbss .tbss.*) *(.tcommon) }
  .preinit_array : { KEEP(*(.preinit_array)) }
  .init_array : {
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
  }
  .fini_array : {
    KEEP(*(SORT_BY_INIT_PRIORITY(.fini_array.*) SORT_BY_INIT_PRIORITY(.dtors.*)))
    KEEP(*(.fini_array .dtors))
  }
  .data.rel.ro : { *(.data.rel.ro.local* .data.rel.ro .data.rel.ro.*) }
  .dynamic : { *(.dynamic) }
  .got : { *(.got) *(.igot) }
  .got.plt : { *(.got.plt) *(.igot.plt) }
  .data : { *(.data .data.*) }
  .tm_clone_table : { *(.tm_clone_table) }
  .bss : { *(.dynbss) *(.bss .bss.*) *(COMMON) }
} INSERT BEFORE .rodata;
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
} INSERT AFTER .text;
