# The platform backend of the target system: the same file names under posix/ and win32/.
if(WIN32)
    set(ZQX_PLATFORM_BACKEND win32)
else()
    set(ZQX_PLATFORM_BACKEND posix)
endif()
set(ZQX_PLATFORM_DIR ${PROJECT_SOURCE_DIR}/src/platform/${ZQX_PLATFORM_BACKEND})
set(ZQX_PLATFORM_SOURCES)
foreach(name adapters clock disk event file file_identity gbk_text lock message_box module pages
             socket sound wait)
    list(APPEND ZQX_PLATFORM_SOURCES ${ZQX_PLATFORM_DIR}/${name}.cpp)
endforeach()
# The Win32 backend's own helper.
if(WIN32)
    list(APPEND ZQX_PLATFORM_SOURCES ${ZQX_PLATFORM_DIR}/system_text.cpp)
endif()
set(ZQX_TEST_PLATFORM_SOURCES ${ZQX_PLATFORM_DIR}/testprocess.cpp
                              ${PROJECT_SOURCE_DIR}/src/platform/test_faults.cpp)
