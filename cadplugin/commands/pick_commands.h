// The transparent commands on what the user picks inside references: switch its layer
// off, grey the whole reference or its layer, and copy one entity or all entities of its
// layer into the drawing, where they are shown.
// Thread: the host's UI thread, inside the command.
#pragma once

class CAcorelModule;

void CmdCADOffLayer();
void CmdCADGrayRef();
void CmdCADGrayLayer();
void CmdCADGlostEnt();
void CmdCADGlostLayerEnts();

void OffPickedLayer(CAcorelModule& module);
void GrayPickedReference(CAcorelModule& module);
void GrayPickedLayer(CAcorelModule& module);
void CopyPickedEntity(CAcorelModule& module);
void CopyPickedLayerEntities(CAcorelModule& module);
