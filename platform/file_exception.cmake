#The exception that failed file operations raise.
target_sources(platform PRIVATE file_exception.cpp)
