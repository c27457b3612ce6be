# The colour tests take their H.264 and HEVC streams from the real encoders.
target_link_libraries(video_colour_test PRIVATE synthetic_media)
