src/receiver/CMakeFiles/kvx_receiver_forms.dir/forms/Editor.cpp.o: \
 /tree/src/receiver/forms/Editor.cpp /tree/src/receiver/forms/Editor.h \
 /tree/build/src/receiver/ui_Editor.h /tree/src/platform/forms/Grid.h \
 /tree/src/receiver/Codec.h /tree/src/platform/Str.h /usr/include/qt6/QtWidgets/QWidget
