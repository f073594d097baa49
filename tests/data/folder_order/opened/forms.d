src/receiver/CMakeFiles/kvx_receiver.dir/Codec.cpp.o: /tree/src/receiver/Codec.cpp \
 /tree/src/platform/Str.h /tree/src/receiver/forms/Editor.h
