src/platform/CMakeFiles/kvx_platform.dir/Str.cpp.o: /tree/src/platform/Str.cpp \
 /tree/src/.//app/Status.h
