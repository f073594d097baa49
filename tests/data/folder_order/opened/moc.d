src/link/CMakeFiles/kvx_link.dir/kvx_link_autogen/mocs_compilation.cpp.o: \
 /tree/build/src/link/kvx_link_autogen/mocs_compilation.cpp \
 /tree/build/src/link/kvx_link_autogen/EWIEGA46WW/moc_Kom.cpp \
 /tree/src/link/Kom.h /tree/src/app/Status.h
