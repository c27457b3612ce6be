/*
 * matroskaenc: the host's error sink.
 *
 * Every failure inside the plug-in is reported once into the sink that
 * GetVandrelException() returns (one per thread in the stand-in host).
 * The interface is a C++ abstract class whose six virtual operations stand
 * in this slot order; objects are never deleted through it.
 */
#ifndef MATROSKAENC_ERROR_SINK_H
#define MATROSKAENC_ERROR_SINK_H

#include <stdint.h>

#ifdef __cplusplus

class IVandrelException {
  public:
    virtual int32_t GetCode() = 0;
    virtual const char *GetDescription() = 0;
    /* Stores the source line through line and returns the source file. */
    virtual const char *GetLocation(int32_t *line) = 0;
    /* Stores all four; a NULL description or file empties that text. */
    virtual void SetError(int32_t code, const char *description, int32_t line,
                          const char *file) = 0;
    /* Code 0 and an empty description; line and file stay. */
    virtual void ClearError() = 0;
    /* Copies code, description, line and file of another record. */
    virtual void CopyError(IVandrelException *other) = 0;

  protected:
    ~IVandrelException() = default;
};

extern "C" IVandrelException *GetVandrelException(void);

#endif

#endif
