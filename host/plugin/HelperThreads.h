// The plug-in's teardown of the worker pool (a run's start and the Finish selector).
#pragma once

void StopHelperThreads();
