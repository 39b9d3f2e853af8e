/* The portable program reads ahead from its file's beginning to the end of its read-only data
   (app/ProgramFile.cpp), the mark placed here; after it Qt's translations, of which the start-up
   reads one language's at most (cmake/PortableLinux.cmake). */
SECTIONS {
  .rodata.late : {
    *(.rodata.paperdesk_startup_data_end)
    *(.rodata.paperdesk_qt_translation_data .rodata._ZL29paperdesk_qt_translation_data)
  }
} INSERT AFTER .rodata;
