src/platform/CMakeFiles/kvx_platform.dir/Str.cpp.o: /tree/src/platform/Str.cpp \
 /tree/src/platform/Str.h /usr/include/c++/12/string \
 /tree/src/./app/Status.h
