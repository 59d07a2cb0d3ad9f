/*
 * Creates the counters' single instance lazily; a call after release starts again from zero.
 */
#include "core/datacollect.h"

DataCollect* DataCollect::s_instance = nullptr;

DataCollect* DataCollect::instanse()
{
    if (!s_instance)
        s_instance = new DataCollect;
    return s_instance;
}

void DataCollect::release()
{
    delete s_instance;
    s_instance = nullptr;
}
