src/platform/CMakeFiles/kvx_platform.dir/Str.cpp.o: ../src/platform/Str.cpp \
 ../src/platform/../receiver/Device.h
