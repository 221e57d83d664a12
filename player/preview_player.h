/* The eight entry points of the preview player library "preview.dll". */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* The window is an X11 window id; the picture is drawn into it from now on. */
void player_init(unsigned long window);
/* Plays the file (UTF-8 path) from its start; stops whatever played before. Only that file is
   opened: one that names others (a playlist of segments, a manifest) counts as one that cannot
   be played. The picture is turned as the file's track says. */
void player_start(const char* path);
/* Pauses while playing, the picture and the position settling on the whole second reached;
   resumes while paused, from where playback was when it paused (from the second sought, after a
   seek made while paused). */
void player_pause(void);
/* Moves to a whole percentage (0 to 100) of the length, on the nearest whole second counted from
   the file's first timestamp, showing the frame being shown at that very time (not the key frame
   before it nor the next one). */
void player_seek(int percent);
/* Ends playback. */
void player_stop(void);
/* Fits the picture to the window's current size. */
void player_resize(unsigned long window);
/* Position (from the file's first timestamp) and length in whole seconds; -1 where nothing valid
   is known. */
void player_getpos(int* position, int* length);

/* What the file last started holds, as far as the player knows it yet: */
#define PLAYER_STATUS_FAILED (-1) /* it cannot be played (missing, damaged, no demuxer or decoder) */
#define PLAYER_STATUS_IDLE 0      /* nothing started, or stopped */
#define PLAYER_STATUS_OPENING 1   /* started; its streams are not known yet */
#define PLAYER_STATUS_PICTURE 2   /* it has a picture, drawn into the window */
#define PLAYER_STATUS_SOUND 3     /* sound only: nothing is drawn into the window */
void player_getstatus(int* status);

#ifdef __cplusplus
}
#endif
