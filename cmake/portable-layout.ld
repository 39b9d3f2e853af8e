/* The portable program's file, laid out for a start from a disc (cmake/PortableLinux.cmake).
   From its beginning, in the order the start reads them: the headers and the dynamic symbols,
   the writable data, the relocations the loader reads while it writes that data (the data
   first: going back to it, the medium finds it in its buffer, where going back to the
   relocations behind the data it writes would be a seek each time), then the code that reads
   the program ahead from its pre-initialiser with what it reads and calls (the link's table of
   calls to the C library, new and delete), and from there, in one sweep, what it reads ahead
   (app/ProgramFile.cpp): the read-only data and the code, the start-up's first (lld places it
   by the order file), to the end of the code's placed part. What the start-up reads little of
   goes behind the code: Qt's translations (one language's file at most) and the unwinding
   tables. */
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
  .rela.dyn : { *(.rela.dyn) }
  .rela.plt : { *(.rela.plt) }
  .plt : { *(.plt) *(.iplt) }
  .text.ahead : {
    *(.text.paperdesk_ahead)
    *libpaperdesk_app.a:ProgramFile.cpp.o(.text .text.*)
    *libstdc++.a:new_op*.o(.text .text.*)
    *libstdc++.a:del_op*.o(.text .text.*)
    /* Qt's handling of -geometry, which the start-up calls: scripts/startup-order.py leaves its
       names out of the order file, so it lies here, read with the code before it. */
    *(.text._ZN28QWindowGeometry* .text._ZNK28QWindowGeometry*)
    *(.text._ZN22QGuiApplicationPrivate34applyWindowGeometry*)
  }
  .rodata.ahead : {
    *(.rodata.paperdesk_ahead)
    *libpaperdesk_app.a:ProgramFile.cpp.o(.rodata .rodata.*)
  }
} INSERT BEFORE .rodata;
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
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
